// No static variable at all.
public class Bare {
    public static void main() {
        int i = 1;
        i = i + 1;
    }
}
