// A loop that never leaves its one line.
public class Looper {
    static int count;

    public static void main() {
        count = 1; // first
        for (;;) { count++; } // spin
    }
}
