package java.lang;

/**
 * A null reference was used where an object or array is needed.
 */
public class NullPointerException extends RuntimeException {

    public NullPointerException() {
    }

    public NullPointerException(String message) {
        super(message);
    }
}
