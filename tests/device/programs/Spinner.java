// Counts in a static for ever without a word to the terminal, so that a test can query
// it while it runs, stop it and look.
public class Spinner {
    static int count;

    public static void main() {
        while (true) { // loop
            count++; // spin
        }
    }
}
