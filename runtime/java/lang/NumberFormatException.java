package java.lang;

/**
 * A text that should hold a number does not.
 */
public class NumberFormatException extends IllegalArgumentException {

    public NumberFormatException() {
    }

    public NumberFormatException(String message) {
        super(message);
    }
}
