// Counts for ever in a static, so that a test can stop it and look.
public class Forever {
    static int count;

    public static void main(String[] args) { main(); }

    public static void main() {
        System.out.println("start");
        while (true) {
            count++;
        }
    }
}
