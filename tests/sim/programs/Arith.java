public class Arith {
    public static void main(String[] args) { main(); }
    public static void main() {
        int a = 1000;
        int b = 7;
        System.out.println(a / b);
        System.out.println(a % b);
        System.out.println(-a / b);
        System.out.println(a * 30);
    }
}
