package java.lang;

/**
 * Serious faults a program should not try to catch. The machine throws a
 * plain Error for a fault that has no exception of its own.
 */
public class Error extends Throwable {

    public Error() {
    }

    public Error(String message) {
        super(message);
    }
}
