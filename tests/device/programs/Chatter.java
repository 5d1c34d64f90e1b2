// Talks while it loops, for the debugger on a noisy line: a breakpoint on the call, a
// step into it and over its line, then a run to the end through its lines of text.
public class Chatter {
    static int said;

    static int say(int i) {
        System.out.println("line " + i + " of what the module says"); // say
        return i + 1; // back
    }

    public static void main() {
        int n = 0; // first
        for (int i = 0; i < 120; i++) {
            n = say(i); // call
        }
        said = n;
    }
}
