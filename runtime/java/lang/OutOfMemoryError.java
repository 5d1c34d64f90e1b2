package java.lang;

/**
 * The heap and the stack have met: there is no room for an object, an
 * array or a call. The machine throws one instance made in advance (see
 * Throwable), without a message.
 */
public class OutOfMemoryError extends Error {

    public OutOfMemoryError() {
    }

    public OutOfMemoryError(String message) {
        super(message);
    }
}
