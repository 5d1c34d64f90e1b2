import brelk.core.CPU;
import brelk.core.Uart;

// Uart bytes from outside reach a receiver; a transmitter's bytes reach a receiver
// through a wire.
public class BoardUart {
    public static void main(String[] args) { main(); }

    public static void main() {
        Uart in = new Uart(Uart.dirReceive, CPU.pin1, Uart.speed9600);
        char[] text = new char[4];
        for (int i = 0; i < 4; i++) {
            text[i] = (char) in.receiveByte();
        }
        System.out.print("from outside: ");
        System.out.print(new String(text, 0, 3));
        System.out.println(" then " + (int) text[3]);
        System.out.println("nothing more " + in.readByte());
        Uart rx = new Uart(Uart.dirReceive, CPU.pin7, Uart.speed57600);
        Uart tx = new Uart(Uart.dirTransmit, CPU.pin6, Uart.speed57600);
        tx.sendString("wired");
        char[] got = new char[5];
        for (int i = 0; i < 5; i++) {
            got[i] = (char) rx.receiveByte();
        }
        System.out.println("through the wire: " + new String(got));
    }
}
