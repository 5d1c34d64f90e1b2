package java.lang;

/**
 * A method was given an argument it cannot work with. Native methods of
 * brelk.core throw it for a pin, address or value outside their range.
 */
public class IllegalArgumentException extends RuntimeException {

    public IllegalArgumentException() {
    }

    public IllegalArgumentException(String message) {
        super(message);
    }
}
