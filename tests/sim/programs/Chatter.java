// Numbers its lines for ever, as fast as the line takes them, so that a test can see
// that none is lost or changed.
public class Chatter {
    public static void main(String[] args) { main(); }

    public static void main() {
        int n = 0;
        while (true) {
            System.out.println(n);
            n++;
        }
    }
}
