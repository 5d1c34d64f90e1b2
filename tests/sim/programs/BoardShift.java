import brelk.core.CPU;

// shiftIn samples its data pin bit by bit: a steady level, then a clock from outside that
// changes the level every bit (25 kHz: 20 microseconds high, 20 low) or every second
// bit (12.5 kHz).
public class BoardShift {
    public static void main(String[] args) { main(); }

    static String hex(int v) {
        String digits = "0123456789ABCDEF";
        char[] c = new char[4];
        for (int i = 3; i >= 0; i--) {
            c[i] = digits.charAt(v & 15);
            v = v >> 4;
        }
        return new String(c);
    }

    public static void main() {
        CPU.writePin(CPU.pin9, true);
        System.out.println("high msb " + hex(CPU.shiftIn(CPU.pin8, CPU.pin10, 5, CPU.SHIFT_MSB_PRE)));
        System.out.println("high lsb post " + hex(CPU.shiftIn(CPU.pin8, CPU.pin10, 16, CPU.SHIFT_LSB_POST)));
        CPU.writePin(CPU.pin9, false);
        System.out.println("low " + hex(CPU.shiftIn(CPU.pin8, CPU.pin10, 16, CPU.SHIFT_MSB_POST)));
        // From 10 ms on pin 7 toggles every 20 microseconds, from 30 ms every 40.
        CPU.delay(20);
        // 16-bit ints: ~0x5555 is 0xAAAA.
        int a = CPU.shiftIn(CPU.pin7, CPU.pin10, 16, CPU.SHIFT_MSB_PRE);
        System.out.println("every bit alternates " + (a == 0x5555 || a == ~0x5555));
        CPU.delay(20);
        int b = CPU.shiftIn(CPU.pin7, CPU.pin10, 16, CPU.SHIFT_LSB_PRE);
        System.out.println("pairs alternate " + (b == 0x3333 || b == 0x6666 || b == ~0x3333 || b == ~0x6666));
    }
}
