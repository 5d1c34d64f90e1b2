public class Debugee {
    static int counter = 7;
    static String greeting = "hello";

    public static void main() {
        Point p = new Point(3, 4);
        int[] values = new int[3];
        values[1] = -1;
        String name = "corvane";
        int total = p.Sum();
        for (int i = 0; i < 3; i++) {
            total += values[i];
        }
        counter = total + name.length();
        System.out.println(greeting + " " + counter);
    }
}
