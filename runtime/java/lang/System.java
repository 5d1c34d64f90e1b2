package java.lang;

/**
 * The program's link to the PC. {@link #out} writes to the IDE's terminal
 * window (and to the standard output of "brelk run"); reading typed
 * characters is brelk.core.Terminal's work.
 */
public final class System {

    /** Text written here appears in the terminal on the PC. */
    public static final PrintStream out = new PrintStream();

    private System() {
    }
}
