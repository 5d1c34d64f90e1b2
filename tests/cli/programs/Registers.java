import brelk.core.CPU;

// Pokes a hardware register, which the simulated module does not have.
public class Registers {
    public static void main(String[] args) { main(); }

    public static void main() {
        System.out.println("before");
        CPU.writeRegister(0x3B, 5);
        System.out.println("never");
    }
}
