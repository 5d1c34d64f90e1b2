import brelk.core.CPU;

// The simulated module has no hardware registers: the program ends, saying which.
public class BoardRegister {
    public static void main(String[] args) { main(); }

    public static void main() {
        byte[] none = new byte[1];
        CPU.writeObject(200, none, 0);
        System.out.println("nothing written is fine");
        try {
            CPU.readRegister(256);
        } catch (IllegalArgumentException e) {
            System.out.println("register 256: illegal");
        }
        int v = CPU.readRegister(0x3B);
        System.out.println("never here " + v);
    }
}
