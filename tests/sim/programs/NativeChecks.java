import brelk.core.CPU;
import brelk.core.EEPROM;
import brelk.core.PWM;
import brelk.core.Timer;

// The natives' argument checks and a few of their effects on the virtual board.
public class NativeChecks {
    public static void main(String[] args) { main(); }

    public static void main() {
        try {
            CPU.writePin(16, true);
        } catch (IllegalArgumentException e) {
            System.out.println("pin 16: illegal");
        }
        try {
            CPU.message(null, 1);
        } catch (NullPointerException e) {
            System.out.println("null message: null");
        }
        try {
            CPU.message(new char[2], 3);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("long message: index");
        }
        try {
            EEPROM.eeWrite(100, 1);
        } catch (IllegalArgumentException e) {
            System.out.println("eeprom program page: illegal");
        }
        EEPROM.eeWrite(30000, 171);
        System.out.println("eeprom 30000: " + EEPROM.eeRead(30000));
        CPU.writeSRAM(3, 511);
        System.out.println("sram: " + CPU.readSRAM(3) + " " + CPU.readSRAM(4));
        try {
            for (int i = 0; i < 7; i++) {
                new PWM(i, 10, 10);
            }
        } catch (IllegalArgumentException e) {
            System.out.println("seventh peripheral: illegal");
        }
        int a = -1;
        int b = a + 1;
        boolean first = CPU.carry();
        b = b + 1;
        System.out.println("carry: " + first + " " + CPU.carry());
        Timer t = new Timer();
        int before = t.elapsed();
        CPU.delay(250);
        System.out.println("timer: " + before + " " + t.elapsed());
    }
}
