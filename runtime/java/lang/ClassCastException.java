package java.lang;

/**
 * A cast to a class the object does not belong to.
 */
public class ClassCastException extends RuntimeException {

    public ClassCastException() {
    }

    public ClassCastException(String message) {
        super(message);
    }
}
