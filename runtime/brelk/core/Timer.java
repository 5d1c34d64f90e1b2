package brelk.core;

/**
 * Measures time with the module's millisecond counter. A Timer remembers
 * a moment (mark) and tells how many milliseconds have passed since:
 * <pre>
 * Timer t = new Timer();
 * while (!t.timeout(500)) { ... }
 * </pre>
 */
public class Timer {

    private final int[] start = new int[2];
    private final int[] now = new int[2];

    /** A timer marked now. */
    public Timer() {
        init();
        mark();
    }

    /** Remembers the present moment. */
    public void mark() {
        latch(start);
    }

    /** Milliseconds since the mark, up to 32767, which it stays at after that. */
    public int elapsed() {
        latch(now);
        int low = now[0] - start[0];
        int high = now[1] - start[1];
        // Unsigned comparison of the low words: a borrow from the high word.
        if ((now[0] ^ Integer.MIN_VALUE) < (start[0] ^ Integer.MIN_VALUE)) {
            high--;
        }
        if (high != 0 || low < 0) {
            return Integer.MAX_VALUE;
        }
        return low;
    }

    /** True once {@code ms} milliseconds have passed since the mark. */
    public boolean timeout(int ms) {
        return elapsed() >= ms;
    }

    /**
     * Starts the module's 32-bit millisecond counter at 0, unless it is
     * already running; it then counts on until the module is reset,
     * wrapping around after 2 to the power 32 ms. It needs no slot.
     */
    static native void init();

    /**
     * Stores the counter's low 16 bits in {@code time[0]} and its high 16
     * bits in {@code time[1]}, both read at the same instant. Stores 0 in
     * both while init has not been called. The array needs at least two
     * elements (ArrayIndexOutOfBoundsException otherwise).
     */
    static native void latch(int[] time);
}
