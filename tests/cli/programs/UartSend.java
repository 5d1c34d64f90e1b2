import brelk.core.CPU;
import brelk.core.Uart;

// Sends a line through a Uart on pin 0 and through shiftOut on pins 2 and 3, for a trace.
public class UartSend {
    public static void main(String[] args) { main(); }

    public static void main() {
        Uart tx = new Uart(Uart.dirTransmit, CPU.pin0, Uart.speed9600);
        tx.sendString("Brelk\r\n");
        while (!tx.sendDone()) {
        }
        CPU.delay(3);
        CPU.shiftOut(CPU.pin2, CPU.pin3, 8, CPU.SHIFT_MSB_FIRST, 0x5A);
        System.out.println("sent");
    }
}
