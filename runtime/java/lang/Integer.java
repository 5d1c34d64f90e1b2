package java.lang;

/**
 * Helpers for int values. An int is 16 bits on the module: it runs from
 * MIN_VALUE to MAX_VALUE, and arithmetic wraps around at those limits.
 */
public final class Integer {

    /** The largest int on the module. */
    public static final int MAX_VALUE = 32767;
    /** The smallest int on the module. */
    public static final int MIN_VALUE = -32768;

    private Integer() {
    }

    /** The decimal text of {@code i}, with a leading '-' when negative. */
    public static String toString(int i) {
        return String.valueOf(i);
    }

    /**
     * The value of a decimal text: an optional '-' or '+', then one or more
     * digits. Throws NumberFormatException for any other text and for a value
     * outside MIN_VALUE to MAX_VALUE; NullPointerException for null.
     */
    public static int parseInt(String s) {
        int n = s.length();
        if (n == 0) {
            throw new NumberFormatException();
        }
        int i = 0;
        boolean negative = false;
        char first = s.charAt(0);
        if (first == '-' || first == '+') {
            negative = first == '-';
            i = 1;
            if (n == 1) {
                throw new NumberFormatException();
            }
        }
        // Accumulated as a negative number: MIN_VALUE has no positive twin.
        int limit = negative ? MIN_VALUE : -MAX_VALUE;
        int result = 0;
        while (i < n) {
            int digit = s.charAt(i++) - '0';
            if (digit < 0 || digit > 9 || result < limit / 10) {
                throw new NumberFormatException();
            }
            result *= 10;
            if (result < limit + digit) {
                throw new NumberFormatException();
            }
            result -= digit;
        }
        return negative ? result : -result;
    }
}
