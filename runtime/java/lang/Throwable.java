package java.lang;

/**
 * The root of everything that can be thrown.
 * <p>
 * The machine raises its own errors (division by zero, a null reference, a bad
 * array index, and the others below) by calling
 * {@link #throwVMException(int)} with one of the codes declared here, so that
 * they can be caught like any other exception. Such exceptions carry no
 * message: their class says what went wrong, and every string constant would
 * cost each program image bytes.
 */
public class Throwable {

    /** Division or remainder by zero: ArithmeticException. */
    public static final int ARITHMETIC = 1;
    /** A null reference used as an object or array: NullPointerException. */
    public static final int NULL_POINTER = 2;
    /** An array index outside the array: ArrayIndexOutOfBoundsException. */
    public static final int ARRAY_INDEX = 3;
    /** An array created with a negative size: NegativeArraySizeException. */
    public static final int NEGATIVE_ARRAY_SIZE = 4;
    /** A cast to a class the object does not belong to: ClassCastException. */
    public static final int CLASS_CAST = 5;
    /** The heap and the stack have met: OutOfMemoryError. */
    public static final int OUT_OF_MEMORY = 6;
    /** A native method refused an argument: IllegalArgumentException. */
    public static final int ILLEGAL_ARGUMENT = 7;

    // Made before it is needed: when memory has run out nothing more can be
    // allocated, not even the error that says so.
    private static OutOfMemoryError outOfMemory = new OutOfMemoryError();

    private String message;

    /** A throwable without a message. */
    public Throwable() {
    }

    /** A throwable with the message {@code message}. */
    public Throwable(String message) {
        this.message = message;
    }

    /** The message given to the constructor, or null. */
    public String getMessage() {
        return message;
    }

    /** The message, or Object's text when there is none. */
    public String toString() {
        if (message != null) {
            return message;
        }
        return super.toString();
    }

    /**
     * Called by the machine, never by programs: throws the exception that
     * belongs to {@code code} (the constants above). A code outside the table
     * throws an Error.
     * <p>
     * For OUT_OF_MEMORY nothing is allocated: the instance made by this
     * class's static initializer is thrown. Only when that initializer has not
     * run yet (a static initializer that ran earlier exhausted the memory) is
     * there nothing to throw; the method then returns normally, and the
     * machine must end the program as for an uncaught OutOfMemoryError. For
     * every other code the method never returns normally.
     */
    static void throwVMException(int code) {
        switch (code) {
        case ARITHMETIC:
            throw new ArithmeticException();
        case NULL_POINTER:
            throw new NullPointerException();
        case ARRAY_INDEX:
            throw new ArrayIndexOutOfBoundsException();
        case NEGATIVE_ARRAY_SIZE:
            throw new NegativeArraySizeException();
        case CLASS_CAST:
            throw new ClassCastException();
        case OUT_OF_MEMORY:
            if (outOfMemory != null) {
                throw outOfMemory;
            }
            return;
        case ILLEGAL_ARGUMENT:
            throw new IllegalArgumentException();
        default:
            throw new Error();
        }
    }
}
