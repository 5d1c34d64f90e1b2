import brelk.core.CPU;
import brelk.core.Uart;

// Copies what arrives on its Uart to the terminal until a full stop, then tells how long
// pin 5's first high pulse was.
public class Relay {
    public static void main(String[] args) { main(); }

    public static void main() {
        Uart in = new Uart(Uart.dirReceive, CPU.pin1, Uart.speed2400);
        char[] c = new char[1];
        while (true) {
            c[0] = (char) in.receiveByte();
            if (c[0] == '.') {
                break;
            }
            CPU.message(c, 1);
        }
        System.out.println();
        System.out.println("pulse " + CPU.pulseIn(CPU.pin5, 32767, true));
    }
}
