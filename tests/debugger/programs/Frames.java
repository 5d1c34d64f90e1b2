// Three frames deep with a value of every kind the debugger shows: the tests stop it in
// b and read its stack and statics.
public class Frames {
    static int count;
    static boolean ready;
    static String title;
    static int[] numbers;
    static final int LIMIT = 3;
    static final String NAME = "frames";

    int x;
    byte tiny;
    boolean on;
    String label;
    byte[] raw;
    Frames next;

    public static void main() {
        int i = 1;
        Frames f = new Frames();
        title = "ti";
        f.x = -2;
        f.label = "lab";
        f.raw = new byte[3];
        f.raw[0] = -1;
        f.a(i); // call a
        ready = true;
    }

    void a(int n) {
        short s = 2;
        b(n + s); // call b
    }

    void b(int m) {
        byte bt = 65;
        char c = 'c';
        boolean z = true;
        int[] arr = new int[2];
        String str = "s";
        int last = m; // stop
        count = last;
    }
}
