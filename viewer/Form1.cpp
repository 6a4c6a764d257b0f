// The viewer window.
