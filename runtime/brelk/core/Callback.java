package brelk.core;

/**
 * Support for methods the firmware calls on an event of its own. The image
 * names no callback method (its header holds 0 there), so today the firmware
 * never calls into the program; returnTwo stays for the native table.
 */
public final class Callback {

    private Callback() {
    }

    /**
     * Returns from the method that calls it and from that method's caller at
     * once, as if each had executed a return without a value; the end of a
     * callback. Called from main, or from a method that main called, it ends
     * the program as when main returns.
     */
    public static native void returnTwo();
}
