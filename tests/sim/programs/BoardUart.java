import brelk.core.CPU;
import brelk.core.Timer;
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
        // Ten bytes at 9600 bit/s take about 10.4 ms; the program sees the ring empty
        // as the last one starts.
        Uart slow = new Uart(Uart.dirTransmit, CPU.pin9, Uart.speed9600);
        Timer t = new Timer();
        slow.sendString("0123456789");
        while (!slow.sendDone()) {
        }
        int ms = t.elapsed();
        System.out.println("ten bytes at 9600 in their time " + (ms >= 8 && ms <= 11));
    }
}
