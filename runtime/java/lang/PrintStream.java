package java.lang;

import brelk.core.CPU;

/**
 * Text output to the PC's terminal, as System.out. Each print sends its
 * characters with CPU.message; println ends the line with character 10.
 * Printing numbers and characters allocates nothing, so a program may print
 * in a loop for ever. The module has no java.io: this class lives in
 * java.lang.
 */
public class PrintStream {

    // Room for the longest int, "-32768".
    private final char[] buffer = new char[6];

    PrintStream() {
    }

    /** Sends the characters of {@code s}, or "null". */
    public void print(String s) {
        if (s == null) {
            s = "null";
        }
        CPU.message(s.value, s.length);
    }

    /** Sends String.valueOf(object). */
    public void print(Object object) {
        print(String.valueOf(object));
    }

    /** Sends the decimal text of {@code i}. */
    public void print(int i) {
        int n = String.decimalLength(i);
        String.putDecimal(i, buffer, n);
        CPU.message(buffer, n);
    }

    /** Sends the one character {@code c}. */
    public void print(char c) {
        buffer[0] = c;
        CPU.message(buffer, 1);
    }

    /** Sends "true" or "false". */
    public void print(boolean b) {
        print(b ? "true" : "false");
    }

    /** Ends the line. */
    public void println() {
        print('\n');
    }

    public void println(String s) {
        print(s);
        println();
    }

    public void println(Object object) {
        print(object);
        println();
    }

    public void println(int i) {
        print(i);
        println();
    }

    public void println(char c) {
        print(c);
        println();
    }

    public void println(boolean b) {
        print(b);
        println();
    }
}
