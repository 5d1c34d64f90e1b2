package brelk.core;

/**
 * The module itself: its 16 I/O pins, time, the terminal link and the
 * low-level hardware. Every method is static; most are carried out by the
 * module's firmware (native).
 * <p>
 * Conventions of every native method here and in the other brelk.core
 * classes: an int is 16 bits; a pin is given by its number 0 to 15 (the
 * constants pin0 to pin15); a time in "ticks" counts 10 microseconds. A
 * native that is given an argument outside its range changes nothing and
 * throws IllegalArgumentException (the firmware calls
 * Throwable.throwVMException with ILLEGAL_ARGUMENT); a null array throws
 * NullPointerException and a count that runs past the end of an array
 * ArrayIndexOutOfBoundsException, again before anything is changed.
 * <p>
 * Background peripherals (PWM, DAC, ADC, Uart) occupy one of six slots of
 * the firmware. Their install methods return the slot number, 0 to 5, which
 * a program keeps as a handle. Installing the same kind of peripheral on a
 * pin that already has one changes that one's settings and returns its
 * handle; a seventh peripheral throws IllegalArgumentException. A slot stays
 * taken until the module is reset.
 */
public final class CPU {

    public static final int pin0 = 0;
    public static final int pin1 = 1;
    public static final int pin2 = 2;
    public static final int pin3 = 3;
    public static final int pin4 = 4;
    public static final int pin5 = 5;
    public static final int pin6 = 6;
    public static final int pin7 = 7;
    public static final int pin8 = 8;
    public static final int pin9 = 9;
    public static final int pin10 = 10;
    public static final int pin11 = 11;
    public static final int pin12 = 12;
    public static final int pin13 = 13;
    public static final int pin14 = 14;
    public static final int pin15 = 15;

    /** shiftIn: most significant bit first, sampled before the clock pulse. */
    public static final int SHIFT_MSB_PRE = 0;
    /** shiftIn: least significant bit first, sampled before the clock pulse. */
    public static final int SHIFT_LSB_PRE = 1;
    /** shiftIn: most significant bit first, sampled after the clock pulse. */
    public static final int SHIFT_MSB_POST = 2;
    /** shiftIn: least significant bit first, sampled after the clock pulse. */
    public static final int SHIFT_LSB_POST = 3;
    /** shiftOut: most significant bit first. */
    public static final int SHIFT_MSB_FIRST = 0;
    /** shiftOut: least significant bit first. */
    public static final int SHIFT_LSB_FIRST = 1;

    private CPU() {
    }

    /**
     * Writes the low 8 bits of {@code value} into hardware register
     * {@code address}, 0 to 255. A register the board does not have ignores
     * the write. The simulated module has no hardware registers: there the
     * call ends the program with an error that names the register.
     */
    public static native void writeRegister(int address, int value);

    /**
     * The hardware register {@code address}, 0 to 255, as 0 to 255. A
     * register the board does not have reads 0. The simulated module has no
     * hardware registers: there the call ends the program with an error that
     * names the register.
     */
    public static native int readRegister(int address);

    /**
     * Writes the first {@code count} bytes of {@code data} (their low 8 bits)
     * into the registers {@code address}, {@code address} + 1, and so on.
     * address and address + count - 1 must lie in 0 to 255; count 0 writes
     * nothing. On the simulated module a count above 0 ends the program, as
     * writeRegister does.
     */
    public static native void writeObject(int address, byte[] data, int count);

    /**
     * Waits {@code ms} milliseconds, 0 to 32767, while background
     * peripherals keep running. A negative ms waits 0 milliseconds.
     */
    public static native void delay(int ms);

    /**
     * Sends the first {@code length} characters of {@code data} to the PC's
     * terminal as they are, one byte each (the low 8 bits), in one or more
     * terminal text messages (module message type 3); every message holds
     * at most 256 characters. length 0 sends nothing. Returns once the
     * characters have been handed to the serial link. Character 10 starts a
     * new line in the terminal.
     */
    public static native void message(char[] data, int length);

    /**
     * Makes {@code pin} an input and counts, for {@code ms} milliseconds
     * (0 to 32767), the changes of its level to high ({@code edge} true) or
     * to low ({@code edge} false). Returns the count, at most 32767.
     */
    public static native int count(int pin, int ms, boolean edge);

    /**
     * Makes {@code pin} an input and waits while its level equals
     * {@code state} (true for high), for at most {@code timeout} ticks
     * (1 to 32767). Returns the ticks waited until the level changed, or -1
     * when it did not change in time.
     */
    public static native int rcTime(int pin, int timeout, boolean state);

    /**
     * Makes {@code pin} an input, waits for it to reach {@code state} (true
     * for high), then measures how long it stays there. Each of the two waits
     * lasts at most {@code timeout} ticks (1 to 32767). Returns the length of
     * the pulse in ticks, or -1 when either wait ran out.
     */
    public static native int pulseIn(int pin, int timeout, boolean state);

    /**
     * Makes {@code pin} an output, drives it to {@code state} (true for
     * high) for {@code length} ticks (0 to 32767), then to the opposite
     * level, where it stays. Returns after the pulse.
     */
    public static native void pulseOut(int pin, int length, boolean state);

    /**
     * The level of {@code pin}: true for high. An input reads the level
     * applied from outside, an output the level it drives. The pin's
     * direction does not change.
     */
    public static native boolean readPin(int pin);

    /** Makes {@code pin} an output and drives it high (true) or low. */
    public static native void writePin(int pin, boolean value);

    /**
     * Reads {@code bitCount} bits (1 to 16) from {@code dataPin}, which
     * becomes an input, giving one clock pulse (high, then low) on
     * {@code clockPin}, which becomes an output, for each bit. {@code mode}
     * is one of SHIFT_MSB_PRE, SHIFT_LSB_PRE, SHIFT_MSB_POST, SHIFT_LSB_POST.
     * Returns the bits in the low {@code bitCount} bits of the result, the
     * first bit read in the highest of them for the MSB modes and in bit 0
     * for the LSB modes; the other bits are 0.
     */
    public static native int shiftIn(int dataPin, int clockPin, int bitCount, int mode);

    /**
     * Writes the low {@code bitCount} bits (1 to 16) of {@code data} on
     * {@code dataPin}, giving one clock pulse (high, then low) on
     * {@code clockPin} after each bit is set; both pins become outputs.
     * {@code mode} is SHIFT_MSB_FIRST or SHIFT_LSB_FIRST.
     */
    public static native void shiftOut(int dataPin, int clockPin, int bitCount, int mode,
                                       int data);

    /**
     * True when the program's most recent int addition or subtraction carried
     * out of (or borrowed into) the 16 bits when the operands are taken as
     * unsigned. Lets a program add and subtract numbers of several words.
     */
    public static native boolean carry();

    /**
     * Stops the background peripheral {@code handle} (a value returned by an
     * install method), leaving its pin as it is and keeping its settings and
     * slot. Stopping a stopped peripheral does nothing. A handle that no
     * install returned throws IllegalArgumentException.
     */
    public static native void uninstall(int handle);

    /**
     * Starts again the background peripheral {@code handle} that uninstall
     * stopped. Starting a running peripheral does nothing. A handle that no
     * install returned throws IllegalArgumentException.
     */
    public static native void install(int handle);

    /**
     * Sleeps in low-power mode for about 18 ms x 2 to the power
     * {@code period} (period 0 to 7: 18 ms to 2.3 s). Pins keep their levels;
     * background peripherals and the serial link pause while it sleeps.
     */
    public static native void nap(int period);

    /** Makes {@code pin} an output, driving the level it last had. */
    public static native void setOutput(int pin);

    /** Makes {@code pin} an input: it stops driving its level. */
    public static native void setInput(int pin);

    /**
     * The byte at {@code address} (0 to 255) of the module's 256-byte scratch
     * memory, as 0 to 255. The scratch memory lies outside the Java heap and
     * reads 0 after a reset.
     */
    public static native int readSRAM(int address);

    /**
     * Stores the low 8 bits of {@code value} at {@code address} (0 to 255) of
     * the scratch memory.
     */
    public static native void writeSRAM(int address, int value);
}
