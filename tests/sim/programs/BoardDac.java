import brelk.core.ADC;
import brelk.core.CPU;
import brelk.core.DAC;

// A DAC drives its duty; through a wire an input sees its pulses and an ADC its level.
public class BoardDac {
    public static void main(String[] args) { main(); }

    public static void main() {
        DAC dac = new DAC(CPU.pin6, 64);
        System.out.println("dac 64 high " + CPU.pulseIn(CPU.pin7, 32767, true));
        System.out.println("dac 64 low " + CPU.pulseIn(CPU.pin7, 32767, false));
        dac.update(200);
        CPU.delay(5);
        System.out.println("dac 200 high " + CPU.pulseIn(CPU.pin7, 32767, true));
        System.out.println("periods in 256 ms " + CPU.count(CPU.pin7, 256, true));
        ADC adc = new ADC(CPU.pin5);
        System.out.println("adc through wire " + adc.value());
        dac.update(300);
        CPU.delay(5);
        System.out.println("adc clamped " + adc.value());
        ADC outside = new ADC(CPU.pin2);
        System.out.println("adc before " + outside.value());
        CPU.delay(100);
        int spins = 0;
        while (outside.value() != 200 && spins < 30000) {
            spins++;
        }
        System.out.println("adc after " + outside.value());
    }
}
