package brelk.core;

/**
 * An analogue output in the background: a pin switched so fast that,
 * through a resistor and capacitor, it averages to a voltage between 0 and
 * the supply, in 256 steps.
 */
public class DAC {

    private final int[] level = new int[1];
    // Not final: the linker takes every final int field for a compile-time constant.
    private int handle;

    /** Starts the output on {@code pin} at {@code value} (0 to 255). */
    public DAC(int pin, int value) {
        level[0] = value;
        handle = install(pin, level);
    }

    /** Sets the output to {@code value}, 0 to 255 (values outside are clamped). */
    public void update(int value) {
        level[0] = value;
    }

    /** Stops switching the pin. */
    public void stop() {
        CPU.uninstall(handle);
    }

    /** Starts switching the pin again after stop. */
    public void start() {
        CPU.install(handle);
    }

    /**
     * Makes {@code pin} an output and keeps it high for level[0]/256 of the
     * time, reading {@code level[0]} again continually, so that a new value
     * takes effect at once; values below 0 count as 0, above 255 as 255. The
     * firmware keeps the reference to the array. Returns the handle.
     */
    static native int install(int pin, int[] level);
}
