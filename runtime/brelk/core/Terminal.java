package brelk.core;

/**
 * Characters typed in the PC's terminal window (or fed to "brelk run" on its
 * standard input). Text goes the other way through System.out. The terminal
 * window echoes what the user types itself, so a program need not.
 */
public final class Terminal {

    /** Character the Enter key sends from the terminal window. */
    public static final int ENTER = 13;
    /** Character that ends a line on a Unix standard input. */
    public static final int LINE_FEED = 10;
    /** Character the Backspace key sends. */
    public static final int BACKSPACE = 8;

    // The last line ended with ENTER: a LINE_FEED right after it belongs to it.
    private static boolean afterEnter;

    private Terminal() {
    }

    /**
     * The next character the user typed, 0 to 255, or -1 when none is
     * waiting. The firmware asks the PC with a terminal poll
     * (kComTerminalPoll) and waits for the answer; when none comes within
     * 250 ms (no PC listening) it returns -1, and keeps a character that
     * arrives later for the next call.
     */
    public static native int getByte();

    /** Waits for the next typed character and returns it, 0 to 255. */
    public static int read() {
        int c;
        do {
            c = getByte();
        } while (c < 0);
        return c;
    }

    /**
     * Waits for a line of typed characters and stores it in {@code line}
     * without its end. The line ends with ENTER or LINE_FEED (both of
     * ENTER then LINE_FEED end one line); BACKSPACE removes the last stored
     * character; characters beyond the array's length are dropped. Returns the
     * number of characters stored.
     */
    public static int readLine(char[] line) {
        int n = 0;
        while (true) {
            int c = read();
            if (c == LINE_FEED && afterEnter) {
                afterEnter = false;
                continue;
            }
            afterEnter = c == ENTER;
            if (c == ENTER || c == LINE_FEED) {
                return n;
            }
            if (c == BACKSPACE) {
                if (n > 0) {
                    n--;
                }
            } else if (n < line.length) {
                line[n++] = (char) c;
            }
        }
    }
}
