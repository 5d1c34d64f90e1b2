package brelk.core;

/**
 * Pulse-width modulation in the background: a pin is driven high for one
 * time and low for another, over and over, while the program goes on. Dims
 * an LED, drives a servo or a motor controller. Times are in ticks of 10
 * microseconds.
 */
public class PWM {

    // Not final: the linker takes every final int field for a compile-time constant.
    private int handle;

    /**
     * Starts driving {@code pin} high for {@code highTime} and low for
     * {@code lowTime} ticks.
     */
    public PWM(int pin, int highTime, int lowTime) {
        handle = install(pin, highTime, lowTime);
    }

    /** Changes the two times; the pulse running now finishes first. */
    public void update(int highTime, int lowTime) {
        updateInternal(handle, highTime, lowTime);
    }

    /** Stops the pulses; the pin keeps its present level. */
    public void stop() {
        CPU.uninstall(handle);
    }

    /** Starts the pulses again after stop. */
    public void start() {
        CPU.install(handle);
    }

    /**
     * Makes {@code pin} an output and starts driving it high for
     * {@code highTime} ticks then low for {@code lowTime} ticks, repeatedly
     * (each 0 to 32767, not both 0; a time of 0 leaves the pin at the other
     * level). Returns the handle.
     */
    static native int install(int pin, int highTime, int lowTime);

    /**
     * Gives the PWM {@code handle} new times, taken over at the end of the
     * pulse now running. A handle that is not a PWM throws
     * IllegalArgumentException.
     */
    static native void updateInternal(int handle, int highTime, int lowTime);
}
