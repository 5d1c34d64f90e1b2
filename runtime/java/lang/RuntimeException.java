package java.lang;

/**
 * Exceptions that any code may throw without declaring them.
 */
public class RuntimeException extends Exception {

    public RuntimeException() {
    }

    public RuntimeException(String message) {
        super(message);
    }
}
