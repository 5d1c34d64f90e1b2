package java.lang;

/**
 * Integer division or remainder by zero.
 */
public class ArithmeticException extends RuntimeException {

    public ArithmeticException() {
    }

    public ArithmeticException(String message) {
        super(message);
    }
}
