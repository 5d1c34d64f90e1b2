// Prints, then an exception nobody catches ends the program.
public class UncaughtEnd {
    public static void main(String[] args) { main(); }

    public static void main() {
        int[] a = new int[3];
        for (int i = 0; i < 5; i++) {
            System.out.println("element " + i);
            a[i] = i;
        }
        System.out.println("not reached");
    }
}
