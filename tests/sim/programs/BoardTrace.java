import brelk.core.CPU;
import brelk.core.PWM;
import brelk.core.Uart;

// Pin activity a trace records: shiftOut's clock and data, a pulse, a Uart's bits, PWM edges.
public class BoardTrace {
    public static void main(String[] args) { main(); }

    public static void main() {
        CPU.shiftOut(CPU.pin2, CPU.pin3, 8, CPU.SHIFT_MSB_FIRST, 0xA5);
        CPU.pulseOut(CPU.pin4, 100, true);
        Uart tx = new Uart(Uart.dirTransmit, CPU.pin0, Uart.speed9600);
        tx.sendString("Hi!\n");
        while (!tx.sendDone()) {
        }
        CPU.delay(2);
        PWM pwm = new PWM(CPU.pin5, 10, 30);
        CPU.delay(1);
        pwm.stop();
        System.out.println("done");
    }
}
