package java.lang;

/**
 * An index outside an array, or outside the characters of a String or
 * StringBuffer.
 */
public class ArrayIndexOutOfBoundsException extends RuntimeException {

    public ArrayIndexOutOfBoundsException() {
    }

    public ArrayIndexOutOfBoundsException(String message) {
        super(message);
    }
}
