package brelk.core;

/**
 * A serial port in the background on any pin: 8 data bits, no parity, one
 * stop bit, idle high. A Uart either transmits or receives; make two for
 * both directions.
 * <pre>
 * Uart tx = new Uart(Uart.dirTransmit, CPU.pin0, Uart.speed9600);
 * tx.sendString("hello\r\n");
 * </pre>
 */
public class Uart {

    public static final int dirTransmit = 0;
    public static final int dirReceive = 1;

    // Speeds count hundreds of bits per second: 38400 and 57600 would not fit
    // the module's int.
    public static final int speed1200 = 12;
    public static final int speed2400 = 24;
    public static final int speed4800 = 48;
    public static final int speed9600 = 96;
    public static final int speed19200 = 192;
    public static final int speed38400 = 384;
    public static final int speed57600 = 576;

    // Bytes waiting to be sent (see txInit); a receiving Uart has no room in it.
    private final byte[] queue;
    // Not final: the linker takes every final int field for a compile-time constant.
    private int handle;

    /**
     * A Uart on {@code pin} that transmits ({@code dirTransmit}) or receives
     * ({@code dirReceive}) at {@code speed} (one of the speed constants).
     */
    public Uart(int direction, int pin, int speed) {
        if (direction == dirTransmit) {
            queue = new byte[18];
            handle = txInit(pin, speed, queue);
        } else {
            queue = new byte[2];
            handle = rxInit(pin, speed);
        }
    }

    /**
     * Queues the low 8 bits of {@code b} for sending. Waits while the queue is
     * full, which is for ever once the Uart is stopped.
     */
    public void sendByte(int b) {
        int size = queue.length - 2;
        int write = queue[0];
        int next = write + 1;
        if (next == size) {
            next = 0;
        }
        while (next == queue[1]) {
            // full: the firmware takes bytes from the other end
        }
        queue[2 + write] = (byte) b;
        queue[0] = (byte) next;
    }

    /** Queues every character of {@code s}. */
    public void sendString(String s) {
        int n = s.length();
        for (int i = 0; i < n; i++) {
            sendByte(s.charAt(i));
        }
    }

    /** True when every queued byte has been sent. */
    public boolean sendDone() {
        return queue[0] == queue[1];
    }

    /** The next received byte, 0 to 255, or -1 when none is waiting. */
    public int readByte() {
        return rxRead(handle);
    }

    /** Waits for the next received byte and returns it, 0 to 255. */
    public int receiveByte() {
        int b;
        do {
            b = rxRead(handle);
        } while (b < 0);
        return b;
    }

    /** Stops sending or receiving; queued bytes stay queued. */
    public void stop() {
        CPU.uninstall(handle);
    }

    /** Goes on after stop. */
    public void start() {
        CPU.install(handle);
    }

    /**
     * Starts a transmitter on {@code pin} (made an output, idle high) at
     * {@code speed} hundred bits per second (12 to 576). The bytes to send
     * come from {@code queue}, a ring the program fills and the firmware
     * empties: queue[0] is the position the program writes next and
     * queue[1] the position the firmware sends next, both counted from 0 in
     * the queue.length - 2 bytes that follow them (queue.length 3 to 129).
     * Whenever queue[1] differs from queue[0], the firmware sends the byte
     * at queue[2 + queue[1]] and then moves queue[1] on by one, back to 0 at
     * the end. The program writes only queue[0] and the free bytes, the
     * firmware only queue[1]. Both start at 0 (the firmware sets them).
     * Returns the handle.
     */
    static native int txInit(int pin, int speed, byte[] queue);

    /**
     * Starts a receiver on {@code pin} (made an input) at {@code speed}
     * hundred bits per second (12 to 576). The firmware keeps up to 16
     * received bytes; a byte that arrives while 16 wait is dropped. Returns
     * the handle.
     */
    static native int rxInit(int pin, int speed);

    /**
     * The oldest byte the receiver {@code handle} holds, 0 to 255, removed
     * from it; -1 when it holds none. A handle that is not a receiver throws
     * IllegalArgumentException.
     */
    static native int rxRead(int handle);
}
