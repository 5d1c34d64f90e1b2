public class Thrower {
    public static void main() {
        int[] a = new int[2];
        a[5] = 1;
    }
}
