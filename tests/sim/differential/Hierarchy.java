// Classes with virtual and super calls, fields at every level, instanceof and statics.
public class Hierarchy {
    public static void main(String[] args) { main(); }

    public static void main() {
        Animal[] zoo = {new Animal("generic"), new Dog("rex"), new Puppy("bit"), new Cat()};
        for (int i = 0; i < zoo.length; i++) {
            Animal a = zoo[i];
            System.out.println(a.name() + " says " + a.sound() + " legs " + a.legs + " id " + a.id
                    + " dog " + (a instanceof Dog) + " puppy " + (a instanceof Puppy) + " " + a.describe());
        }
        System.out.println("made " + Animal.count);
        Dog d = new Puppy("tiny");
        System.out.println(d.fetch() + " " + ((Animal) d).sound());
        Object o = d;
        System.out.println((o instanceof Animal) + " " + (o instanceof Cat) + " " + (o instanceof Object));
        Object nothing = null;
        System.out.println(nothing instanceof Animal);
        Counter c = new Counter();
        c.add(5).add(7);
        System.out.println(c.total + " " + c);
    }
}

class Animal {
    static int count;
    int legs = 4;
    int id;
    private String label;

    Animal(String label) {
        this.label = label;
        id = ++count;
    }

    String name() { return label; }
    String sound() { return "..."; }
    String describe() { return "an animal called " + name(); }
}

class Dog extends Animal {
    Dog(String label) { super(label); }
    String sound() { return "woof"; }
    String fetch() { return name() + " fetches"; }
    String describe() { return "dog: " + super.describe(); }
}

class Puppy extends Dog {
    int age = 1;
    Puppy(String label) {
        super(label);
        legs = 4 + age;
    }
    String sound() { return "yip (" + super.sound() + ")"; }
    String fetch() { return "slowly " + super.fetch(); }
}

class Cat extends Animal {
    Cat() { super("cat"); }
    String sound() { return "meow"; }
}

class Counter {
    int total;
    Counter add(int n) {
        total += n;
        return this;
    }
    public String toString() { return "Counter(" + total + ")"; }
}
