package brelk.core;

/**
 * The module's 32 KB EEPROM, which keeps its contents without power. The
 * program itself is stored from address 0: the pages it occupies (the
 * image header's byte 1 counts them, 256 bytes each, at least 20) are
 * protected, so a program can never overwrite itself. Use addresses above
 * them, up to 32767. A write takes a few milliseconds; an EEPROM cell wears
 * out after about 100 000 writes.
 */
public final class EEPROM {

    private EEPROM() {
    }

    /** The byte at {@code address} (0 to 32767), as 0 to 255. */
    public static native int eeRead(int address);

    /**
     * Stores the low 8 bits of {@code value} at {@code address} (0 to 32767)
     * and returns when the byte is written. An address inside the stored
     * program throws IllegalArgumentException and writes nothing.
     */
    public static native void eeWrite(int address, int value);
}
