// Runs out of stack, then out of heap, catching the OutOfMemoryError each time.
public class Exhaust {
    static int depth;
    static Object[] hold;

    public static void main(String[] args) { main(); }

    static int down(int n) {
        depth = n;
        return down(n + 1) + 1;
    }

    public static void main() {
        try {
            down(0);
        } catch (OutOfMemoryError e) {
            System.out.println("deep: OutOfMemoryError");
        }
        hold = new Object[64];
        try {
            for (int i = 0; i < 64; i++) {
                hold[i] = new int[2000];
            }
        } catch (OutOfMemoryError e) {
            System.out.println("heap: OutOfMemoryError");
        }
        hold = null;
        System.out.println("still running");
    }
}
