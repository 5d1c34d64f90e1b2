package java.lang;

/**
 * An unchangeable sequence of characters. Characters are 8 bits on the module:
 * each takes one byte of a char array, and values from 128 up read back as
 * negative numbers.
 * <p>
 * The layout is fixed by the image and the debugger: a String object holds
 * {@code length} and then {@code value}, nothing else. String constants sit
 * in the image; strings the program builds may share a longer array, of which
 * only the first {@code length} characters belong to the string.
 */
public final class String {

    // Both read by the debugger by name and written by the linker in this order.
    int length;
    char[] value;

    /** The empty string. */
    public String() {
        value = new char[0];
    }

    /** A string holding a copy of all of {@code chars}. */
    public String(char[] chars) {
        this(chars, 0, chars.length);
    }

    /**
     * A string holding a copy of {@code count} characters of {@code chars}
     * from {@code offset}. Throws ArrayIndexOutOfBoundsException when the
     * range does not lie inside the array.
     */
    public String(char[] chars, int offset, int count) {
        if (offset < 0 || count < 0 || offset > chars.length - count) {
            throw new ArrayIndexOutOfBoundsException();
        }
        char[] copy = new char[count];
        for (int i = 0; i < count; i++) {
            copy[i] = chars[offset + i];
        }
        length = count;
        value = copy;
    }

    // Takes the array over without copying: StringBuffer and substring use it.
    String(int length, char[] value) {
        this.length = length;
        this.value = value;
    }

    /** Number of characters. */
    public int length() {
        return length;
    }

    /**
     * The character at {@code index}. Throws ArrayIndexOutOfBoundsException
     * for an index outside 0 to length() - 1.
     */
    public char charAt(int index) {
        // The array may be longer than the string: check against the length.
        if (index < 0 || index >= length) {
            throw new ArrayIndexOutOfBoundsException();
        }
        return value[index];
    }

    /** Position of the first {@code ch} in the string, or -1. */
    public int indexOf(int ch) {
        for (int i = 0; i < length; i++) {
            if (value[i] == ch) {
                return i;
            }
        }
        return -1;
    }

    /**
     * The characters from {@code begin} up to, not including, {@code end}.
     * Throws ArrayIndexOutOfBoundsException unless
     * 0 &lt;= begin &lt;= end &lt;= length().
     */
    public String substring(int begin, int end) {
        if (begin < 0 || end > length || begin > end) {
            throw new ArrayIndexOutOfBoundsException();
        }
        if (begin == 0) {
            // A prefix can share the array: no memory is spent on a copy.
            return new String(end, value);
        }
        return new String(value, begin, end - begin);
    }

    /** True when {@code other} is a String with the same characters. */
    public boolean equals(Object other) {
        if (this == other) {
            return true;
        }
        if (!(other instanceof String)) {
            return false;
        }
        String that = (String) other;
        int n = length;
        if (that.length != n) {
            return false;
        }
        char[] mine = value;
        char[] theirs = that.value;
        for (int i = 0; i < n; i++) {
            if (mine[i] != theirs[i]) {
                return false;
            }
        }
        return true;
    }

    /** This string itself. */
    public String toString() {
        return this;
    }

    /** "null" for null, else the object's toString(). */
    public static String valueOf(Object object) {
        if (object == null) {
            return "null";
        }
        return object.toString();
    }

    /** The decimal text of {@code i}, with a leading '-' when negative. */
    public static String valueOf(int i) {
        int n = decimalLength(i);
        char[] digits = new char[n];
        putDecimal(i, digits, n);
        return new String(n, digits);
    }

    /** A string of the one character {@code c}. */
    public static String valueOf(char c) {
        char[] one = new char[1];
        one[0] = c;
        return new String(1, one);
    }

    /** "true" or "false"; both are constants, nothing is allocated. */
    public static String valueOf(boolean b) {
        return b ? "true" : "false";
    }

    // Characters the decimal text of i takes. Works on the negative value so
    // that the most negative int needs no special case.
    static int decimalLength(int i) {
        int n = 1;
        if (i < 0) {
            n = 2;
        } else {
            i = -i;
        }
        while (i <= -10) {
            i = i / 10;
            n++;
        }
        return n;
    }

    // Writes the decimal text of i into buffer so that it ends just before end.
    static void putDecimal(int i, char[] buffer, int end) {
        boolean negative = i < 0;
        if (!negative) {
            i = -i;
        }
        do {
            int quotient = i / 10;
            buffer[--end] = (char) ('0' + quotient * 10 - i);
            i = quotient;
        } while (i != 0);
        if (negative) {
            buffer[--end] = '-';
        }
    }
}
