// Sums through a called method and keeps the result and a word in statics, so that a
// debugger can stop it on the way and look at its stack and memory.
public class Probe {
    static int total;
    static String word;

    public static void main() {
        word = "probe"; // first
        System.out.println("start");
        int sum = 0;
        for (int i = 1; i <= 4; i++) {
            sum = add(sum, i); // call
        }
        total = sum; // store
        System.out.println("total " + total);
    }

    static int add(int a, int b) {
        int c = a + b; // add
        return c;
    }
}
