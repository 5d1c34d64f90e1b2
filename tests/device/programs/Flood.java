// Prints 2400 numbered lines as fast as it can, then ends.
public class Flood {
    public static void main() {
        for (int i = 0; i < 2400; i++) {
            System.out.println(i);
        }
    }
}
