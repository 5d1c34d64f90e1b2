// int arithmetic that stays within 16 bits: the JDK and the module agree on all of it.
public class Arithmetic {
    public static void main(String[] args) { main(); }

    public static void main() {
        int[] values = {0, 1, -1, 7, -7, 100, -100, 12345, -12345, 32767, -32767};
        for (int i = 0; i < values.length; i++) {
            int a = values[i];
            System.out.println(a + " neg " + (-a) + " half " + (a / 2) + " mod3 " + (a % 3)
                    + " and " + (a & 0x0F0F) + " or " + (a | 0x10) + " xor " + (a ^ 0x5555));
            System.out.println("  shr " + (a >> 3) + " shl " + ((a & 0xFF) << 4) + " byte " + (byte) a
                    + " ushr " + ((a & 0x7FFF) >>> 5));
            for (int j = 0; j < values.length; j++) {
                int b = values[j];
                if (b != 0) {
                    System.out.print((a / b) + "," + (a % b) + " ");
                }
            }
            System.out.println();
        }
        int sum = 0;
        for (int i = 0; i < 300; i += 7) {
            sum += i;
        }
        int big = 0;
        big += 200;
        big -= 1000;
        big += 30000;
        System.out.println("sum " + sum + " big " + big);
        char c = 'A';
        c += 2;
        System.out.println(c + " " + (int) c + " " + (char) (c + 1));
        boolean t = sum > 100;
        System.out.println(t + " " + !t + " " + (t && big < 0) + " " + (t || big < 0));
        System.out.println(Math.abs(-5) + " " + Math.min(3, -4) + " " + Math.max(3, -4));
        System.out.println(Integer.parseInt("-1234") + Integer.parseInt("+77"));
        int x = 5;
        x *= 3;
        x <<= 2;
        x >>= 1;
        x %= 7;
        System.out.println("x " + x + " ternary " + (x > 2 ? "big" : "small"));
    }
}
