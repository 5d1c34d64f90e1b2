public class Spinner {
    public static void main() {
        int i = 0;
        while (true) { i++; }
    }
}
