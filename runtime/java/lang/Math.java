package java.lang;

/** Integer arithmetic helpers. */
public final class Math {

    private Math() {
    }

    /** The absolute value; MIN_VALUE stays MIN_VALUE, as it has no positive twin. */
    public static int abs(int a) {
        return a < 0 ? -a : a;
    }

    /** The smaller of the two. */
    public static int min(int a, int b) {
        return a <= b ? a : b;
    }

    /** The larger of the two. */
    public static int max(int a, int b) {
        return a >= b ? a : b;
    }
}
