package java.lang;

/**
 * A string that can grow. String concatenation ("a" + b) compiles to one.
 * <p>
 * The module collects no garbage: every array a buffer outgrows stays
 * allocated. Give the capacity a program needs up front where it is known.
 * toString() shares the array with the new String; the next change to the
 * buffer copies it first, so the String never changes.
 */
public final class StringBuffer {

    private char[] value;
    private int count;
    // value also belongs to a String made by toString(): copy before writing.
    private boolean shared;

    /** An empty buffer with room for 16 characters. */
    public StringBuffer() {
        value = new char[16];
    }

    /**
     * An empty buffer with room for {@code capacity} characters. Throws
     * NegativeArraySizeException when capacity is negative.
     */
    public StringBuffer(int capacity) {
        value = new char[capacity];
    }

    /** A buffer holding the characters of {@code s}, with room for 8 more. */
    public StringBuffer(String s) {
        value = new char[s.length + 8];
        append(s);
    }

    /** Number of characters in the buffer. */
    public int length() {
        return count;
    }

    /**
     * The character at {@code index}. Throws ArrayIndexOutOfBoundsException
     * for an index outside 0 to length() - 1.
     */
    public char charAt(int index) {
        if (index < 0 || index >= count) {
            throw new ArrayIndexOutOfBoundsException();
        }
        return value[index];
    }

    /**
     * Cuts the buffer to {@code newLength} characters or pads it with
     * character 0. Throws ArrayIndexOutOfBoundsException when negative.
     */
    public void setLength(int newLength) {
        if (newLength < 0) {
            throw new ArrayIndexOutOfBoundsException();
        }
        reserve(newLength);
        for (int i = count; i < newLength; i++) {
            value[i] = 0;
        }
        count = newLength;
    }

    /** Appends {@code s}, or "null" when it is null. */
    public StringBuffer append(String s) {
        if (s == null) {
            s = "null";
        }
        int n = s.length;
        reserve(count + n);
        char[] from = s.value;
        char[] to = value;
        int at = count;
        for (int i = 0; i < n; i++) {
            to[at + i] = from[i];
        }
        count = at + n;
        return this;
    }

    /** Appends String.valueOf(object). */
    public StringBuffer append(Object object) {
        return append(String.valueOf(object));
    }

    /** Appends the decimal text of {@code i}; allocates nothing when it fits. */
    public StringBuffer append(int i) {
        int end = count + String.decimalLength(i);
        reserve(end);
        String.putDecimal(i, value, end);
        count = end;
        return this;
    }

    /** Appends the character {@code c}. */
    public StringBuffer append(char c) {
        reserve(count + 1);
        value[count++] = c;
        return this;
    }

    /** Appends "true" or "false". */
    public StringBuffer append(boolean b) {
        return append(b ? "true" : "false");
    }

    /** The characters as a String, sharing the buffer's array until it changes. */
    public String toString() {
        shared = true;
        return new String(count, value);
    }

    // Makes room for `needed` characters and makes the array this buffer's own.
    private void reserve(int needed) {
        int capacity = value.length;
        if (needed > capacity) {
            capacity = capacity * 2 + 2;
            // Also catches the doubling running past the largest int.
            if (capacity < needed) {
                capacity = needed;
            }
        } else if (!shared) {
            return;
        }
        char[] larger = new char[capacity];
        char[] old = value;
        for (int i = 0; i < count; i++) {
            larger[i] = old[i];
        }
        value = larger;
        shared = false;
    }
}
