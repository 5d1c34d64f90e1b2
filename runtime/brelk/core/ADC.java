package brelk.core;

/**
 * An analogue input in the background: measures the voltage at a pin, in 256
 * steps from 0 to the supply, over and over while the program goes on.
 */
public class ADC {

    private final int[] result = new int[1];
    // Not final: the linker takes every final int field for a compile-time constant.
    private int handle;

    /** Starts measuring on {@code pin}. */
    public ADC(int pin) {
        handle = install(pin, result);
    }

    /** The most recent measurement, 0 to 255. */
    public int value() {
        return result[0];
    }

    /** Stops measuring; value() keeps the last result. */
    public void stop() {
        CPU.uninstall(handle);
    }

    /** Starts measuring again after stop. */
    public void start() {
        CPU.install(handle);
    }

    /**
     * Makes {@code pin} an input and starts measuring its voltage, storing
     * each result (0 to 255) in {@code result[0]}, at least once a
     * millisecond; the first result is stored before install returns. The
     * firmware keeps the reference to the array. Returns the handle.
     */
    static native int install(int pin, int[] result);
}
